-- A small gameplay database for the script data libraries. Hashes are
-- zlib.crc32(name) ^ 0xFFFFFFFF as signed 32-bit numbers, except UNIT_GAMMA's, which is 1
-- on purpose: a number that is both a hash and a position.
CREATE TABLE Types(Type TEXT PRIMARY KEY, Hash INTEGER NOT NULL, Kind TEXT);
INSERT INTO Types VALUES
    ('UNIT_ALPHA', -1474387817, 'KIND_UNIT'),
    ('UNIT_BETA', 2041260845, 'KIND_UNIT'),
    ('UNIT_GAMMA', 1, 'KIND_UNIT'),
    ('ABILITY_SWIM', 316078599, 'KIND_ABILITY'),
    ('ABILITY_CLIMB', -514054919, 'KIND_ABILITY');

CREATE TABLE Units(UnitType TEXT PRIMARY KEY, Name TEXT, Naval BOOLEAN, Strength REAL, Note TEXT,
                   Icon BLOB, Big INTEGER);
INSERT INTO Units VALUES
    ('UNIT_ALPHA', 'Alpha', 0, 1.5, 'first', x'00ff', 5000000000),
    ('UNIT_BETA', 'Beta', 1, 2, NULL, NULL, -7),
    ('UNIT_GAMMA', 'Gamma', 1, -0.25, 'third', NULL, 0),
    ('UNIT_DELTA', 'Delta', 0, 0, 'no type row', NULL, 1);

CREATE TABLE Abilities(AbilityType TEXT PRIMARY KEY, Cost INTEGER);
INSERT INTO Abilities VALUES ('ABILITY_SWIM', 10), ('ABILITY_CLIMB', 20), ('ABILITY_UNUSED', 30);

CREATE TABLE UnitAbilities(UnitType TEXT NOT NULL, AbilityType TEXT NOT NULL, PRIMARY KEY(UnitType, AbilityType));
INSERT INTO UnitAbilities VALUES
    ('UNIT_ALPHA', 'ABILITY_CLIMB'), ('UNIT_ALPHA', 'ABILITY_SWIM'), ('UNIT_BETA', 'ABILITY_SWIM');

CREATE TABLE Loose(Word TEXT, Amount INTEGER);
INSERT INTO Loose VALUES ('one', 1), ('two', 2);

CREATE TABLE Ranked(RankType TEXT PRIMARY KEY, "Index" INTEGER);
INSERT INTO Ranked VALUES ('RANK_LOW', 10), ('RANK_HIGH', 20);

CREATE TABLE "Odd ""Name"""(Word TEXT PRIMARY KEY);
INSERT INTO "Odd ""Name""" VALUES ('kept');

CREATE TABLE GlobalParameters(Name TEXT PRIMARY KEY, Value TEXT);
INSERT INTO GlobalParameters VALUES
    ('TEN', '10'), ('MINUS_THREE', '-3'), ('ONE_AND_HALF', '1.5'), ('HALF', '.5'), ('ONE_POINT', '1.'),
    ('EXPONENT', '5e3'), ('NULL_TEXT', 'NULL'), ('NULLABLE', 'Nullable'), ('EMPTY', ''), ('TENTH', '0.1'),
    ('HUGE', '99999999999'), ('WIDE', '1234567890123456789012345678901234567890.5'), ('NOTHING', NULL);

CREATE TABLE NavigationProperties(BaseTable TEXT, PropertyName TEXT, TargetTable TEXT, IsCollection BOOLEAN,
                                  Query TEXT);
INSERT INTO NavigationProperties VALUES
    ('Units', 'AbilityCollection', 'Abilities', 1,
     'SELECT A.rowid FROM UnitAbilities UA JOIN Abilities A ON A.AbilityType = UA.AbilityType JOIN Units U ON U.UnitType = UA.UnitType WHERE U.rowid = ? ORDER BY A.rowid'),
    ('Abilities', 'FirstUnitReference', 'Units', 0,
     'SELECT U.rowid FROM Units U JOIN UnitAbilities UA ON UA.UnitType = U.UnitType JOIN Abilities A ON A.AbilityType = UA.AbilityType WHERE A.rowid = ? ORDER BY U.rowid LIMIT 1'),
    ('Units', 'MissingReference', 'NoSuchTable', 0, 'SELECT 1 WHERE ? IS NOT NULL'),
    ('Units', 'Wrecker', 'Units', 0, 'DELETE FROM Units WHERE rowid = ? RETURNING rowid');
