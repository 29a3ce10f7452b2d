/* Stands in for the interpreter's library in the test of a missing interpreter: it loads, but
   has none of the interface's procedures. */
int vant_not_an_interpreter;
