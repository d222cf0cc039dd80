// Built as the logic is built, and expected not to compile: the logic's
// libraries do not see the widgets' headers.
#include <QWidget>

#include "graphs/canvas.h"

int sanvelo_layering_probe() { return sizeof(QWidget); }
