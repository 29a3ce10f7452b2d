/* The toolset's message profile macro: the error list runs it before it defines the class
   MESSAGE in a document. Nothing further is needed here. */
exit 0
