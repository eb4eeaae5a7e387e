-- The localization database the client ships: the store's language names with their
-- locales, each locale's default audio language, and the localized texts.
CREATE TABLE SteamLanguages(
    SteamLanguage TEXT NOT NULL PRIMARY KEY,
    Locale TEXT NOT NULL
);
INSERT INTO SteamLanguages(SteamLanguage, Locale) VALUES
    ('english', 'en_US'),
    ('german', 'de_DE'),
    ('french', 'fr_FR'),
    ('italian', 'it_IT'),
    ('spanish', 'es_ES'),
    ('latam', 'es_MX'),
    ('brazilian', 'pt_BR'),
    ('polish', 'pl_PL'),
    ('russian', 'ru_RU'),
    ('japanese', 'ja_JP'),
    ('koreana', 'ko_KR'),
    ('schinese', 'zh_Hans_CN'),
    ('tchinese', 'zh_Hant_HK');

CREATE TABLE DefaultAudioLanguages(
    Locale TEXT NOT NULL PRIMARY KEY,
    AudioLanguage TEXT NOT NULL
);
INSERT INTO DefaultAudioLanguages(Locale, AudioLanguage) VALUES
    ('en_US', 'English(US)'),
    ('de_DE', 'German'),
    ('fr_FR', 'French'),
    ('it_IT', 'Italian'),
    ('es_ES', 'Spanish'),
    ('es_MX', 'Spanish'),
    ('pt_BR', 'English(US)'),
    ('pl_PL', 'English(US)'),
    ('ru_RU', 'Russian'),
    ('ja_JP', 'Japanese'),
    ('ko_KR', 'English(US)'),
    ('zh_Hans_CN', 'English(US)'),
    ('zh_Hant_HK', 'English(US)');

CREATE TABLE LocalizedText(
    Language TEXT NOT NULL,
    Tag TEXT NOT NULL,
    Text TEXT,
    PRIMARY KEY(Language, Tag)
);
INSERT INTO LocalizedText(Language, Tag, Text) VALUES
    ('en_US', 'LOC_CONFIRM_EXIT_TXT', 'Are you sure you want to exit?'),
    ('de_DE', 'LOC_CONFIRM_EXIT_TXT', 'Möchtest du das Spiel wirklich beenden?'),
    ('fr_FR', 'LOC_CONFIRM_EXIT_TXT', 'Voulez-vous vraiment quitter ?'),
    ('es_ES', 'LOC_CONFIRM_EXIT_TXT', '¿Seguro que quieres salir?'),
    ('it_IT', 'LOC_CONFIRM_EXIT_TXT', 'Vuoi davvero uscire?');
