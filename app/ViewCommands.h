#pragma once
// The main menu's commands that the picture view carries out: Delete Images and the four image
// sources of the "Image Source" popup.

class CDiComView;
class CMainFrame;

void RegisterPictureViewCommands(CMainFrame& frame, CDiComView& view);
