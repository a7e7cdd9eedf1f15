#include "Runtime/GUI/GUIClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_GUILayer();
int RegisterClass_GUIText();
int RegisterClass_GUITexture();
int RegisterClass_GUIElement();

void RegisterGUIClasses()
{
    RegisterClass_GUILayer();
    RegisterClass_GUIText();
    RegisterClass_GUITexture();
    RegisterClass_GUIElement();
}
