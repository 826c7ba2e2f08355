10 rem comparison with an independent tokeniser
20 let init=1000: let header=2000
30 gosub init: goto 30
40 for f=usr "a"+7 to usr "u"+7 step 8
50 poke f,255: next f
60 border 7: paper 7: ink 7: bright 0: flash 0: cls
70 if screen$(0,0)="S" then let is48=0
80 print at 0,0; ink 5;"\..\''\: \a\u\*\@\\"
90 print tab 5;"x";tab 10;"y"
100 let a$=chr$ 65+str$ pi+inkey$
110 print val "2"+len a$+code a$+val$ "a$"
120 print sin 1+cos 2+tan 3+asn 0.5+acs 0.5+atn 1+ln 2+exp 1+int 2.7+sqr 4+sgn -1+abs -2
130 print peek 23672+in 254+usr 0+rnd
140 print point(1,2)+attr(0,0)
150 if not a and b or c<=d and e>=f and g<>h then stop
160 read x: data 1,2,3: restore 160
170 dim b(10): dim c$(5,3)
180 plot 10,10: draw 20,20: circle 128,88,50
190 beep 0.5,12: pause 50: out 254,7
200 save "x" code 32768,10: load "" screen$: verify "": merge ""
210 lprint "a": llist: list: copy
220 randomize: clear 32767: new
230 input "n";n: input line a$
240 print #4;"x": open #4,"p": close #4
250 cat: format "x": move "a","b": erase "x"
260 continue: return: run
270 print over 1; inverse 1;"x"
280 print 1.5;2.25;3.125;0.75;65535;65536;123456789
290 print 1e3;1e-3;2.5e10;100000;0.1;0.3
300 print bin 11111111; bin 0; bin 101
310 def fn f(x,y$)=x+val y$
320 print fn f(1,"2")
330 rem  two  blanks then print "x" : goto 10
