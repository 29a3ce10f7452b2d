/* The navigator over a C source whose parser's work the macro does itself: main calls foo. */
out = 'result.txt'
'SET PARSER CPARTEST'
'SET CLASSES DATA FUNCTION'
'TOP'
'SET CLASS FUNCTION'
'SET FONTS KKKKFFFFKPKKKKP'
'NEXT'; 'NEXT'
'SET FONTS KKFFFPPP'
'NEXT'; 'NEXT'
'SET CLASS FUNCTION'
'SET FONTS KKKKFFFKPKKKKP'
'TOP'
'NAVX OPEN'
call lineout out, 'open' rc
'EXTRACT POPUPINIT'
call lineout out, 'popupinit' popupinit
'NAVX TONAVIG foo'
call lineout out, 'tonavig' rc
'NAVX REFRESH'
call lineout out, 'refresh' rc
'NAVX SOMETHING'
call lineout out, 'unknown' rc
'EXTRACT ELEMENT'
call lineout out, 'element' element
/* The listing of the window (its File menu) becomes the current document. */
'NAVX OPEN'
'TESTUI COMMAND 3101'
call lineout out, 'listing' rc
'EXTRACT NAME'
call lineout out, name
call lineout out
'QQUIT'
'EXIT'
