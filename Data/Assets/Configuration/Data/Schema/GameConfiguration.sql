-- Game-configuration values: the key in hexadecimal, the value as JSON.
CREATE TABLE GameConfiguration(
    Key TEXT NOT NULL PRIMARY KEY,
    Value TEXT NOT NULL
);
