#include <windows.h>

#include "app/RemovalApp.h"

namespace {
RemovalApp application;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return application.Run(instance); }
