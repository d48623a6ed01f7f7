unit QzToolsReg;

interface

procedure RunQzToolsReg;

implementation

procedure RunQzToolsReg;
begin
  WriteLn('QzToolsReg');
end;

end.
