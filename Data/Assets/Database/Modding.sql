-- The bootstrap from which the modding framework creates or upgrades its mods database. The
-- modding framework's own tables and procedures join it later.
PRAGMA user_version = 1;

CREATE TABLE StoredProcedures(
    Context TEXT NOT NULL,
    Name TEXT NOT NULL,
    SQL TEXT NOT NULL,
    PRIMARY KEY(Context, Name)
);
INSERT INTO StoredProcedures(Context, Name, SQL) VALUES
    ('Mods', 'CountProceduresByHash', 'SELECT COUNT(*) FROM StoredProcedures WHERE Make_Hash(Name) = ?');
