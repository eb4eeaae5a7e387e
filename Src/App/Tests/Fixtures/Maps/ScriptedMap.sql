-- A map whose schema tries to write when it is read: GameConfig is a view with a trigger
-- that writes to another table, and a trigger on the table behind it does the same.
CREATE TABLE MetaData (Name TEXT NOT NULL, Value);
CREATE TABLE ModProperties (Name TEXT NOT NULL, Value);
CREATE TABLE SampleMap (Width INTEGER NOT NULL, Height INTEGER NOT NULL);
CREATE TABLE Audit (Note TEXT);
CREATE TABLE ConfigRows (ID TEXT NOT NULL, Value TEXT);
CREATE VIEW GameConfig AS SELECT ID, Value FROM ConfigRows;
CREATE TRIGGER GameConfigInsert INSTEAD OF INSERT ON GameConfig
  BEGIN INSERT INTO Audit (Note) VALUES ('view written'); END;
CREATE TRIGGER ConfigRowsUpdate AFTER UPDATE ON ConfigRows
  BEGIN INSERT INTO Audit (Note) VALUES ('rows changed'); DELETE FROM SampleMap; END;
INSERT INTO ModProperties (Name, Value) VALUES ('DBVersion', 3);
INSERT INTO SampleMap (Width, Height) VALUES (80, 50);
INSERT INTO ConfigRows (ID, Value) VALUES ('2C3D', '{"type":"dvt_Int32","value":5}');
