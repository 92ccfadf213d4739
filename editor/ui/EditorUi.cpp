// Holds the place of the editor's widgets and dialogs until the first of them is added, so that the
// target exists and links into the program.
