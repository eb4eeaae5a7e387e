#pragma once
// How the gameplay database reaches the gameplay library's game context without knowing the
// application: the application installs a link; without one (or without a context) the
// hand-over and the context's check are skipped.
namespace Database
{
class IDatabaseConnection1;
}

class GameplayContextLink
{
public:
    virtual ~GameplayContextLink() = default;

    // Gives the game context (created when needed) the connection; it keeps it, not owned,
    // until the next hand-over. False when there is no context.
    virtual bool HandOver(Database::IDatabaseConnection1* connection) = 0;
    // The context's check of the database; hasContext is false when there is none (the answer
    // then does not count).
    virtual bool Check(Database::IDatabaseConnection1* connection, bool& hasContext) = 0;

    // Null removes the link. The link must outlive its installation.
    static void Install(GameplayContextLink* link);
    static GameplayContextLink* Get();
};
