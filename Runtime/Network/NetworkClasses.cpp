#include "Runtime/Network/NetworkClasses.h"

// One registration function per class, defined beside the class.
int RegisterClass_NetworkView();
int RegisterClass_NetworkManager();
int RegisterClass_MasterServerInterface();

void RegisterNetworkClasses()
{
    RegisterClass_NetworkView();
    RegisterClass_NetworkManager();
    RegisterClass_MasterServerInterface();
}
