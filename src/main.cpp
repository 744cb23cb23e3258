/*
 * Hands argc and argv to sub_Main and returns its exit code.
 */
#include "startup/bmMain.h"

int main(int argc, char** argv)
{
    return brevix::sub_Main(argc, argv);
}
