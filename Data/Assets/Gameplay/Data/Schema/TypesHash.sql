-- Every type row carries the name hash of its type.
CREATE TRIGGER TypesHash AFTER INSERT ON Types
BEGIN
    UPDATE Types SET Hash = Make_Hash(NEW.Type) WHERE Type = NEW.Type;
END;
