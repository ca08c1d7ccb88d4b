// yakkaweb: the sysop's consoles of the running doors in a browser. Serves
// a login, the list of doors and an 80 x 25 terminal per node over HTTP
// and WebSocket, speaking the console protocol to the doors' sockets.
//
//   yakkaweb [--listen ADDR:PORT] [--accounts FILE] [--log FILE] ...
//   yakkaweb --add-user NAME [--read-only] [--accounts FILE]
#include "web/startup.h"

int main(int argc, char** argv) { return yakka::RunYakkaweb(argc, argv); }
