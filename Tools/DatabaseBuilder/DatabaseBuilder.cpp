// Builds a SQLite database from SQL text at build time:
//   DatabaseBuilder <input.sql> <output.sqlite>
// The database is written beside the output under a temporary name and renamed into place,
// so an interrupted build never leaves a half-built file that looks finished.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <input.sql> <output.sqlite>\n", argv[0]);
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input)
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << input.rdbuf();

    std::string temporary = std::string(argv[2]) + ".tmp";
    std::remove(temporary.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    {
        std::fprintf(stderr, "%s: %s\n", temporary.c_str(), db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return 1;
    }
    std::string sql = "BEGIN;\n" + text.str() + "\nCOMMIT;";
    char* message = nullptr;
    int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, "VACUUM;", nullptr, nullptr, &message);
    if (result != SQLITE_OK)
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], message ? message : sqlite3_errstr(result));
        sqlite3_free(message);
        sqlite3_close(db);
        std::remove(temporary.c_str());
        return 1;
    }
    if (sqlite3_close(db) != SQLITE_OK || std::rename(temporary.c_str(), argv[2]) != 0)
    {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
