-- The icon database (in memory, rebuilt from the icon documents). Icons and IconAtlases are the
-- parents: deleting them clears every row derived from them, which is how a rebuild starts.
-- Documents that override earlier ones use Replace rows.

CREATE TABLE Icons(
    Name TEXT NOT NULL PRIMARY KEY
);

CREATE TABLE IconAtlases(
    Name TEXT NOT NULL PRIMARY KEY
);

-- One texture per atlas and cell size.
CREATE TABLE IconAtlasTextures(
    Name TEXT NOT NULL REFERENCES IconAtlases(Name) ON DELETE CASCADE ON UPDATE CASCADE,
    IconSize INTEGER NOT NULL,
    Filename TEXT NOT NULL,
    IconsPerRow INTEGER NOT NULL DEFAULT 1,
    OffsetH INTEGER NOT NULL DEFAULT 0,
    OffsetV INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY(Name, IconSize)
);

CREATE TABLE AtlasIcons(
    Name TEXT NOT NULL REFERENCES Icons(Name) ON DELETE CASCADE ON UPDATE CASCADE,
    Atlas TEXT NOT NULL REFERENCES IconAtlases(Name) ON DELETE CASCADE ON UPDATE CASCADE,
    "Index" INTEGER NOT NULL,
    PRIMARY KEY(Name, Atlas)
);

-- An icon name that stands for another one.
CREATE TABLE IconAliases(
    Name TEXT NOT NULL PRIMARY KEY REFERENCES Icons(Name) ON DELETE CASCADE ON UPDATE CASCADE,
    OtherName TEXT NOT NULL
);

CREATE INDEX AtlasIconsByAtlas ON AtlasIcons(Atlas);
