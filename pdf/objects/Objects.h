#pragma once
// The whole object layer: streams, exceptions, objects, text routines, parser.
#include "pdf/objects/ByteStream.h"
#include "pdf/objects/Error.h"
#include "pdf/objects/Messages.h"
#include "pdf/objects/Object.h"
#include "pdf/objects/Messages.h"
#include "pdf/objects/Text.h"
#include "pdf/objects/Parser.h"
