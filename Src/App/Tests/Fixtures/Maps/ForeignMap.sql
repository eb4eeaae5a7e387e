-- A map database the sample library does not know (no SampleMap table).
CREATE TABLE MetaData (Name TEXT NOT NULL, Value);
CREATE TABLE ModProperties (Name TEXT NOT NULL, Value);
CREATE TABLE GameConfig (ID TEXT NOT NULL, Value TEXT);
INSERT INTO ModProperties (Name, Value) VALUES ('DBVersion', 3);
INSERT INTO GameConfig (ID, Value) VALUES ('1A2B', '{"type":"dvt_Bool","value":true}');
