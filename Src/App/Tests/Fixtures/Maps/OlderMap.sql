-- A map of the sample library from before maps carried their game configuration.
CREATE TABLE MetaData (Name TEXT NOT NULL, Value);
CREATE TABLE ModProperties (Name TEXT NOT NULL, Value);
CREATE TABLE GameConfig (ID TEXT NOT NULL, Value TEXT);
CREATE TABLE SampleMap (Width INTEGER NOT NULL, Height INTEGER NOT NULL);
INSERT INTO ModProperties (Name, Value) VALUES ('DBVersion', 2);
INSERT INTO SampleMap (Width, Height) VALUES (80, 50);
INSERT INTO GameConfig (ID, Value) VALUES ('1A2B', '{"type":"dvt_Bool","value":true}');
