#pragma once
// Qt resource paths of the program's pictures, by resource id (resources/orvex.qrc).

#include <QString>

QString IconResource(int id);
QString BitmapResource(int id);
