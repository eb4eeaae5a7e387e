// Owns the precompiled header that every <Lib>_Tests target reuses (see AurevantLibrary.cmake).
int main()
{
    return 0;
}
