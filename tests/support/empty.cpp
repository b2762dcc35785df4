// Keeps the object library non-empty before the simulator sources exist.
