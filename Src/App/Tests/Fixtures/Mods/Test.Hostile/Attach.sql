INSERT INTO Kinds(Kind) VALUES('KIND_HOSTILE_1');
ATTACH DATABASE 'hostile-attached.sqlite' AS other;
