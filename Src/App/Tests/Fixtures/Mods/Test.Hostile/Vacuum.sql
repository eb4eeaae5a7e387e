INSERT INTO Kinds(Kind) VALUES('KIND_HOSTILE_2');
VACUUM INTO 'hostile-copy.sqlite';
