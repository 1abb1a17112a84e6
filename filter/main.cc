/*
 * Passes the arguments on unchanged; the result of FilterMain becomes the exit status.
 */
#include "driver.h"

int main(int argc, char **argv) { return FilterMain(argc, argv); }
