unit Matrix;

interface

procedure RunMatrix;

implementation

procedure RunMatrix;
begin
  WriteLn('Matrix');
end;

end.
