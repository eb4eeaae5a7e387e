#pragma once
// Stand-in for the full-text search engine, replaced by the application-databases work: an in-memory
// database that holds no documents yet.
namespace Database
{
class IDatabaseConnection1;
}

class FullTextSearch
{
public:
    FullTextSearch() = default;
    ~FullTextSearch();
    FullTextSearch(const FullTextSearch&) = delete;
    FullTextSearch& operator=(const FullTextSearch&) = delete;

    // Opens ":memory:" ("Initializing FullTextSearch"); true when already open.
    bool Initialize();
    // "FullTextSearch - Shutting down": drops its tables and closes.
    void Shutdown();
    bool IsOpen() const { return m_connection != nullptr; }
    Database::IDatabaseConnection1* GetConnection() const { return m_connection; }

private:
    Database::IDatabaseConnection1* m_connection = nullptr;
};
