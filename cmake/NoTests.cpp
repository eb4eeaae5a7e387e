// Stands in for the tests of a library folder that has none yet.
