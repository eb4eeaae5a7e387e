-- The configuration database the client ships, empty of content: content configuration
-- fills it from the configuration data folder.
CREATE TABLE ConfigurationVersion(
    Version INTEGER NOT NULL
);
INSERT INTO ConfigurationVersion(Version) VALUES (1);

-- Game-configuration values: the key in hexadecimal, the value as JSON.
CREATE TABLE GameConfiguration(
    Key TEXT NOT NULL PRIMARY KEY,
    Value TEXT NOT NULL
);
