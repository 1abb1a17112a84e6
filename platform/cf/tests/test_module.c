/* A loadable object for the bundle tests. */
int cf_test_answer(void) { return 42; }
int cf_test_value = 7;
