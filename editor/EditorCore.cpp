// Holds the place of the editor's plain logic until the first of them is added, so that the
// target exists and links into the program.
