#include "controls/WebTabTypes.h"

#include "moc_WebTabTypes.cpp"
