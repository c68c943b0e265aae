/*
 * Runs the player on the default profile, so without virtual clock, stepped audio or frame hook,
 * and passes its status on.
 */
#include "Classes/PlayerMain.h"

int main(int argc, char** argv)
{
    return PlayerMain(argc, argv);
}
