// Built as the import and export are built, and expected not to compile:
// they are logic and do not see the widgets' headers.
#include <QWidget>

#include "exchange/exchange.h"

int sanvelo_exchange_layering_probe() { return sizeof(QWidget); }
