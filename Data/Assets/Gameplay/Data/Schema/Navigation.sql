-- Navigation properties the scripts' row views follow (none shipped yet), and the global
-- parameters of the rules (name, value). Both are read at start-up, so they exist even empty.
CREATE TABLE NavigationProperties(
    BaseTable TEXT NOT NULL,
    PropertyName TEXT NOT NULL,
    TargetTable TEXT NOT NULL,
    IsCollection BOOLEAN NOT NULL DEFAULT 0,
    Query TEXT NOT NULL,
    PRIMARY KEY(BaseTable, PropertyName));
CREATE TABLE GlobalParameters(
    Name TEXT NOT NULL PRIMARY KEY,
    Value TEXT);
