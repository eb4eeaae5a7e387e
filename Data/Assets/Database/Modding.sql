-- The bootstrap of the mods database ("Mods.sqlite"): its schema and the stored procedures of the
-- contexts "Modding" (the framework's queries) and "Modding_LoadMod" (the mod loader).
--
-- Every child table references its parent with ON DELETE CASCADE, so deleting a scanned file
-- removes the mods loaded from it and everything recorded for them. Parents are always inserted
-- before their children: nothing relies on deferred foreign-key checks.
--
-- Each procedure is exactly one statement (only the first statement of a text is prepared).
-- Type values are Make_Hash of the stored type name, the same function as the handler keys.
--
-- Raise user_version (last line) whenever the schema or any procedure changes: a "Mods.sqlite"
-- with another version is replaced by this database at the next start.

CREATE TABLE StoredProcedures(
    Context TEXT NOT NULL,
    Name TEXT NOT NULL,
    SQL TEXT NOT NULL,
    PRIMARY KEY(Context, Name)
);

CREATE TABLE ScannedFiles(
    ScannedFileRowId INTEGER PRIMARY KEY,
    Path TEXT NOT NULL UNIQUE,
    LastWriteTime INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE Mods(
    ModRowId INTEGER PRIMARY KEY,
    ScannedFileRowId INTEGER NOT NULL REFERENCES ScannedFiles(ScannedFileRowId) ON DELETE CASCADE,
    ModId TEXT NOT NULL,
    Version INTEGER NOT NULL DEFAULT 1,
    Enabled INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ModsByModId ON Mods(ModId);
CREATE INDEX ModsByScannedFile ON Mods(ScannedFileRowId);

CREATE TABLE ModProperties(
    ModRowId INTEGER NOT NULL REFERENCES Mods(ModRowId) ON DELETE CASCADE,
    Name TEXT NOT NULL,
    Value TEXT
);
CREATE INDEX ModPropertiesByMod ON ModProperties(ModRowId, Name);

CREATE TABLE ModRelationships(
    ModRowId INTEGER NOT NULL REFERENCES Mods(ModRowId) ON DELETE CASCADE,
    Relationship TEXT NOT NULL,
    OtherModId TEXT,
    OtherModTitle TEXT
);
CREATE INDEX ModRelationshipsByMod ON ModRelationships(ModRowId, Relationship);

CREATE TABLE LocalizedText(
    ModRowId INTEGER NOT NULL REFERENCES Mods(ModRowId) ON DELETE CASCADE,
    Tag TEXT NOT NULL,
    Locale TEXT NOT NULL,
    Text TEXT
);
CREATE INDEX LocalizedTextByMod ON LocalizedText(ModRowId, Tag, Locale);

-- Paths as the mod's metadata writes them, relative to its metadata file's folder.
CREATE TABLE Files(
    FileRowId INTEGER PRIMARY KEY,
    ModRowId INTEGER NOT NULL REFERENCES Mods(ModRowId) ON DELETE CASCADE,
    Path TEXT NOT NULL
);
-- By the normalised path too: PathExistsByModRowId asks once per listed file, and a mod may
-- list thousands.
CREATE INDEX FilesByMod ON Files(ModRowId, replace(Path, '\', '/'));

CREATE TABLE Components(
    ComponentRowId INTEGER PRIMARY KEY,
    ModRowId INTEGER NOT NULL REFERENCES Mods(ModRowId) ON DELETE CASCADE,
    ComponentId TEXT,
    ComponentType TEXT NOT NULL
);
CREATE INDEX ComponentsByMod ON Components(ModRowId);

CREATE TABLE ComponentFiles(
    ComponentRowId INTEGER NOT NULL REFERENCES Components(ComponentRowId) ON DELETE CASCADE,
    FileRowId INTEGER NOT NULL REFERENCES Files(FileRowId) ON DELETE CASCADE,
    Priority INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ComponentFilesByComponent ON ComponentFiles(ComponentRowId);
CREATE INDEX ComponentFilesByFile ON ComponentFiles(FileRowId);

CREATE TABLE ComponentProperties(
    ComponentRowId INTEGER NOT NULL REFERENCES Components(ComponentRowId) ON DELETE CASCADE,
    Name TEXT NOT NULL,
    Value TEXT
);
CREATE INDEX ComponentPropertiesByComponent ON ComponentProperties(ComponentRowId, Name);

CREATE TABLE Settings(
    SettingRowId INTEGER PRIMARY KEY,
    ModRowId INTEGER NOT NULL REFERENCES Mods(ModRowId) ON DELETE CASCADE,
    SettingId TEXT,
    SettingType TEXT NOT NULL
);
CREATE INDEX SettingsByMod ON Settings(ModRowId);

CREATE TABLE SettingFiles(
    SettingRowId INTEGER NOT NULL REFERENCES Settings(SettingRowId) ON DELETE CASCADE,
    FileRowId INTEGER NOT NULL REFERENCES Files(FileRowId) ON DELETE CASCADE,
    Priority INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX SettingFilesBySetting ON SettingFiles(SettingRowId);
CREATE INDEX SettingFilesByFile ON SettingFiles(FileRowId);

CREATE TABLE SettingProperties(
    SettingRowId INTEGER NOT NULL REFERENCES Settings(SettingRowId) ON DELETE CASCADE,
    Name TEXT NOT NULL,
    Value TEXT
);
CREATE INDEX SettingPropertiesBySetting ON SettingProperties(SettingRowId, Name);

-- The framework's queries. "Enabled" is a column of each mod row.
INSERT INTO StoredProcedures(Context, Name, SQL) VALUES
    ('Modding', 'EnableModByModRowId', 'UPDATE Mods SET Enabled = 1 WHERE ModRowId = ?'),
    ('Modding', 'DisableModByModRowId', 'UPDATE Mods SET Enabled = 0 WHERE ModRowId = ?'),
    ('Modding', 'GetModIdExists', 'SELECT 1 FROM Mods WHERE ModId = ? LIMIT 1'),
    ('Modding', 'GetModRowIdExists', 'SELECT 1 FROM Mods WHERE ModRowId = ? LIMIT 1'),
    ('Modding', 'GetModIdEnabled', 'SELECT 1 FROM Mods WHERE ModId = ? AND Enabled = 1 LIMIT 1'),
    ('Modding', 'GetModRowIdEnabled', 'SELECT 1 FROM Mods WHERE ModRowId = ? AND Enabled = 1 LIMIT 1'),
    -- Of several rows with one mod id: the enabled one, then the highest version, then the oldest row.
    ('Modding', 'GetFirstModRowIdByModId',
     'SELECT ModRowId FROM Mods WHERE ModId = ? ORDER BY Enabled DESC, Version DESC, ModRowId ASC LIMIT 1'),
    ('Modding', 'GetModIdByModRowId', 'SELECT ModId FROM Mods WHERE ModRowId = ?'),
    ('Modding', 'GetVersionByModRowId', 'SELECT Version FROM Mods WHERE ModRowId = ?'),
    ('Modding', 'ListModRowIds', 'SELECT ModRowId FROM Mods ORDER BY ModRowId'),
    ('Modding', 'ListDistinctModIds', 'SELECT ModId FROM Mods GROUP BY ModId ORDER BY MIN(ModRowId)'),
    ('Modding', 'ListEnabledMods', 'SELECT ModRowId FROM Mods WHERE Enabled = 1 ORDER BY ModRowId'),
    ('Modding', 'ListSettingsByModRowId', 'SELECT SettingRowId FROM Settings WHERE ModRowId = ? ORDER BY SettingRowId'),
    ('Modding', 'GetSettingIdBySettingRowId', 'SELECT SettingId FROM Settings WHERE SettingRowId = ?'),
    ('Modding', 'GetModRowIdBySettingRowId', 'SELECT ModRowId FROM Settings WHERE SettingRowId = ?'),
    ('Modding', 'GetSettingTypeValueBySettingRowId',
     'SELECT Make_Hash(SettingType) FROM Settings WHERE SettingRowId = ?'),
    ('Modding', 'ListComponentsByModRowId',
     'SELECT ComponentRowId FROM Components WHERE ModRowId = ? ORDER BY ComponentRowId'),
    ('Modding', 'GetComponentIdByComponentRowId', 'SELECT ComponentId FROM Components WHERE ComponentRowId = ?'),
    ('Modding', 'GetModRowIdByComponentRowId', 'SELECT ModRowId FROM Components WHERE ComponentRowId = ?'),
    ('Modding', 'GetComponentTypeValueByComponentRowId',
     'SELECT Make_Hash(ComponentType) FROM Components WHERE ComponentRowId = ?'),
    ('Modding', 'GetModPropertyByModRowIdAndName',
     'SELECT Value FROM ModProperties WHERE ModRowId = ? AND Name = ? LIMIT 1'),
    ('Modding', 'GetComponentPropertyByComponentRowIdAndName',
     'SELECT Value FROM ComponentProperties WHERE ComponentRowId = ? AND Name = ? LIMIT 1'),
    ('Modding', 'GetSettingPropertyBySettingRowIdAndName',
     'SELECT Value FROM SettingProperties WHERE SettingRowId = ? AND Name = ? LIMIT 1'),
    -- Files by priority, then in the order the mod lists them.
    ('Modding', 'ListPathsByComponentRowId',
     'SELECT Files.Path FROM ComponentFiles JOIN Files ON Files.FileRowId = ComponentFiles.FileRowId'
     || ' WHERE ComponentFiles.ComponentRowId = ? ORDER BY ComponentFiles.Priority, Files.FileRowId'),
    ('Modding', 'ListPathsByModRowId', 'SELECT Path FROM Files WHERE ModRowId = ? ORDER BY FileRowId'),
    ('Modding', 'ListPathsBySettingRowId',
     'SELECT Files.Path FROM SettingFiles JOIN Files ON Files.FileRowId = SettingFiles.FileRowId'
     || ' WHERE SettingFiles.SettingRowId = ? ORDER BY SettingFiles.Priority, Files.FileRowId'),
    -- The asked path is normalised ('/' only); the stored one is as the metadata wrote it.
    ('Modding', 'PathExistsByModRowId',
     'SELECT 1 FROM Files WHERE ModRowId = ? AND replace(Path, ''\'', ''/'') = ? LIMIT 1'),
    ('Modding', 'GetPathByModRowId',
     'SELECT ScannedFiles.Path FROM Mods JOIN ScannedFiles ON ScannedFiles.ScannedFileRowId = Mods.ScannedFileRowId'
     || ' WHERE Mods.ModRowId = ?'),
    ('Modding', 'ListScannedFiles', 'SELECT Path, LastWriteTime FROM ScannedFiles ORDER BY ScannedFileRowId'),
    ('Modding', 'DeleteScannedFile', 'DELETE FROM ScannedFiles WHERE Path = ?'),
    ('Modding', 'AddScannedFile', 'INSERT INTO ScannedFiles(Path, LastWriteTime) VALUES(?, ?)');

-- The mod loader's statements, run once per call.
INSERT INTO StoredProcedures(Context, Name, SQL) VALUES
    ('Modding_LoadMod', 'AddModRelation',
     'INSERT INTO ModRelationships(ModRowId, OtherModId, Relationship, OtherModTitle) VALUES(?, ?, ?, ?)'),
    ('Modding_LoadMod', 'AddFile', 'INSERT INTO Files(ModRowId, Path) VALUES(?, ?)'),
    ('Modding_LoadMod', 'AddMod', 'INSERT INTO Mods(ScannedFileRowId, ModId, Version) VALUES(?, ?, ?)'),
    ('Modding_LoadMod', 'AddProperty', 'INSERT INTO ModProperties(ModRowId, Name, Value) VALUES(?, ?, ?)'),
    ('Modding_LoadMod', 'AddLocalizedText',
     'INSERT INTO LocalizedText(ModRowId, Tag, Locale, Text) VALUES(?, ?, ?, ?)'),
    ('Modding_LoadMod', 'GetFileId',
     'SELECT FileRowId FROM Files WHERE ModRowId = ? AND Path = ? ORDER BY FileRowId LIMIT 1'),
    -- Never called; kept because the loader requires it.
    ('Modding_LoadMod', 'GetComponentId', 'SELECT MAX(ComponentRowId) FROM Components'),
    ('Modding_LoadMod', 'AddSetting', 'INSERT INTO Settings(ModRowId, SettingId, SettingType) VALUES(?, ?, ?)'),
    ('Modding_LoadMod', 'AddSettingFile', 'INSERT INTO SettingFiles(SettingRowId, FileRowId, Priority) VALUES(?, ?, ?)'),
    ('Modding_LoadMod', 'AddSettingProperty',
     'INSERT INTO SettingProperties(SettingRowId, Name, Value) VALUES(?, ?, ?)'),
    ('Modding_LoadMod', 'AddComponent',
     'INSERT INTO Components(ModRowId, ComponentId, ComponentType) VALUES(?, ?, ?)'),
    ('Modding_LoadMod', 'AddComponentFile',
     'INSERT INTO ComponentFiles(ComponentRowId, FileRowId, Priority) VALUES(?, ?, ?)'),
    ('Modding_LoadMod', 'AddComponentProperty',
     'INSERT INTO ComponentProperties(ComponentRowId, Name, Value) VALUES(?, ?, ?)');

PRAGMA user_version = 2;
