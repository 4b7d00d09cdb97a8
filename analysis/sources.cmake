# Sources of the track analysis and the genre tables.
