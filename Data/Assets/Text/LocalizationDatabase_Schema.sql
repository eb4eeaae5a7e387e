-- The localization database: the store's language names with their locales, each locale's
-- default audio language, and the localized texts.
CREATE TABLE SteamLanguages(
    SteamLanguage TEXT NOT NULL PRIMARY KEY,
    Locale TEXT NOT NULL
);

CREATE TABLE DefaultAudioLanguages(
    Locale TEXT NOT NULL PRIMARY KEY,
    AudioLanguage TEXT NOT NULL
);

CREATE TABLE LocalizedText(
    Language TEXT NOT NULL,
    Tag TEXT NOT NULL,
    Text TEXT,
    PRIMARY KEY(Language, Tag)
);

-- The dictionary's text languages, in rowid order.
CREATE TABLE Languages(
    Locale TEXT NOT NULL
);

-- Spoken languages offered for each locale; a row with a missing value is not offered.
CREATE TABLE AudioLanguages(
    AudioLanguage TEXT,
    Locale TEXT
);

-- The UI's font style sheet and default font for each display language.
CREATE TABLE FontStyleSheets(
    Language TEXT NOT NULL PRIMARY KEY,
    StyleSheet TEXT NOT NULL,
    DefaultFont TEXT NOT NULL
);
