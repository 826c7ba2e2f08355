
# Run-time Variables

Var \#096$: Str = "x"
Var a\#079\#045: Num = 3
Var f: Num = 5\#014\#131\#032\#000\#000\#000
Var a: NumArray(2) = 1, 5\#014\#131\#032\#000\#000\#000
Var: Bytes = "\  \#001*\#000\#201"

# End Run-time Variables

# Variables start 3 bytes before the end of the lines
  10 REM
  20 REM
