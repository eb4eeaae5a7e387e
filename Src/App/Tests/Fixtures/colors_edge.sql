-- Colour rows at the edges of what content may hold: channels outside [0, 1], NULL, text,
-- huge values, rows without a type, and player colours over them.
CREATE TABLE Colors(Type TEXT, Red, Green, Blue, Alpha);
CREATE TABLE PlayerColors(Type TEXT, Usage TEXT, PrimaryColor TEXT, SecondaryColor TEXT, TextColor TEXT);
INSERT INTO Colors VALUES
  ('COLOR_RED', 1, 0, 0, 1),
  ('COLOR_GREY', 0.5, 0.5, 0.5, 1),
  ('COLOR_OVER', 2.0, 0, 0, 1),
  ('COLOR_UNDER', -1, 0, 0, 1),
  ('COLOR_NULLS', NULL, NULL, NULL, NULL),
  ('COLOR_TEXT', 'bright', 0.25, '0.75', 1),
  ('COLOR_HUGE', 1e300, -1e300, 0.1, 0.999),
  ('COLOR_PLAIN', 0.2, 0.4, 0.6, 0.8),
  (NULL, 1, 1, 1, 1),
  ('', 1, 1, 1, 1);
INSERT INTO PlayerColors VALUES
  ('PLAYERCOLOR_AMBER', 'Major', 'COLOR_RED', 'COLOR_GREY', 'COLOR_MISSING'),
  ('PLAYERCOLOR_BIRCH', 'Major', 'COLOR_GREY', 'COLOR_RED', 'COLOR_RED'),
  ('PLAYERCOLOR_CEDAR', 'Minor', 'COLOR_OVER', 'COLOR_RED', 'COLOR_RED'),
  ('LEADER_ONE', 'Unique', 'COLOR_HUGE', 'COLOR_RED', 'COLOR_RED'),
  ('AUREVANT_ONE', 'Unique', 'COLOR_TEXT', 'COLOR_RED', 'COLOR_RED'),
  (NULL, 'Major', 'COLOR_RED', 'COLOR_RED', 'COLOR_RED'),
  ('', 'Major', 'COLOR_RED', 'COLOR_RED', 'COLOR_RED');
