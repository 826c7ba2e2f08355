Auto 10
#Note 00000000 a note

# Run-time Variables

Var a: Num = 5
Var b$: Str = "x\{i2}y"
Var c: NumArray(2, 2) = 1, 2, 3, 4
Var d$: StrArray(2) = "ab"
Var i: NumFOR = 1, 10, 1, 20, 2

# End Run-time Variables

  10 PRINT "hi\{t5}\{a1,2}\::\#127": LET x=1.5e3
  20 GO TO 10
  30 REM \*\`\a\{vi}
  40 PRINT AT 1,2;\
     "split"
@label:
  50 GO TO @label
