-- A small map of the sample library with a few configuration rows: the base of the damaged
-- copies.
CREATE TABLE MetaData (Name TEXT NOT NULL, Value);
CREATE TABLE ModProperties (Name TEXT NOT NULL, Value);
CREATE TABLE GameConfig (ID TEXT NOT NULL, Value TEXT);
CREATE TABLE SampleMap (Width INTEGER NOT NULL, Height INTEGER NOT NULL);
INSERT INTO MetaData (Name, Value) VALUES ('MetaDataVersion', 1), ('DisplayName', 'Small');
INSERT INTO ModProperties (Name, Value) VALUES ('DBVersion', 3);
INSERT INTO SampleMap (Width, Height) VALUES (80, 50);
INSERT INTO GameConfig (ID, Value) VALUES
  ('5A01', '{"type":"dvt_Bool","value":true}'),
  ('5A02', '{"type":"dvt_Int32","value":-12}'),
  ('5A03', '{"type":"dvt_char8","value":"green hills"}'),
  ('5A04', '{"type":"dvt_TypedVariantMap","value":{"1":{"type":"dvt_Int32","value":3}}}');
