-- Text lookups by tag across languages (the fallback language search).
CREATE INDEX LocalizedTextByTag ON LocalizedText(Tag, Language);
