#pragma once
// What the rules rely on across the tables, checked once load-all has loaded
// them all: the rows the code names by number and the links the map
// generator and the games follow from one table into another.

// Refuses tables the rules cannot use (DataTablesRefuseRow, naming the row
// and what is missing): a charstats row for every class; every act's town,
// a generator and the act of its id for every level, neighbours of its own
// act, a preset row for a preset level, a maze row for a maze level, both
// sides of every warp, the substitution types of outdoor levels; and the
// objects of the acts' object lists and every object class maps and the code
// place by number. Tables not loaded are left alone.
void DataTablesCheckRowsAndLinks();
