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
call lineout out
'QQUIT'
'EXIT'
