#pragma once
// The frame's Edit Images command (32777): the Edit Pictures dialog on the current study's first
// picture; the view is reloaded when it closes.

class PictureActions;

// Does nothing without a current patient or when its current study holds no picture. An X-ray
// acquisition that runs is not stopped.
void OnEditImages(PictureActions& actions);
