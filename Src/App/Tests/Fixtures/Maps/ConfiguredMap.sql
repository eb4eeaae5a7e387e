-- A map of the sample library that carries a game configuration, with rows the import must
-- take, skip or refuse.
CREATE TABLE MetaData (Name TEXT NOT NULL, Value);
CREATE TABLE ModProperties (Name TEXT NOT NULL, Value);
CREATE TABLE GameConfig (ID TEXT NOT NULL, Value TEXT);
CREATE TABLE SampleMap (Width INTEGER NOT NULL, Height INTEGER NOT NULL);
INSERT INTO ModProperties (Name, Value) VALUES ('DBVersion', 3);
INSERT INTO SampleMap (Width, Height) VALUES (80, 50);
INSERT INTO GameConfig (ID, Value) VALUES
  ('1A2B', '{"type":"dvt_Bool","value":true}'),
  ('12XY', '{"type":"dvt_Int32","value":42}'),
  ('GAME', '{"type":"dvt_Int32","value":7}'),
  ('123456789', '{"type":"dvt_Int32","value":8}'),
  ('0BAD', 'not json'),
  ('0BAE', '{"type":"dvt_Int32","value":"x"}'),
  ('0BAF', 'true'),
  ('0DEE', replace(hex(zeroblob(100000)), '00', '[')),
  ('0DEF', NULL);
