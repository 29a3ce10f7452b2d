/* A library under a DLL name of the REXX interpreter: its procedures come from the
   interpreter's library, which this one needs. */
int vant_rexx_dll_name;
